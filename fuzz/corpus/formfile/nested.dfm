object Form1: TFuzzForm
  object A: TFuzzItem
    Count = 1
  end
  object B: TFuzzItem
    Text = 'b'
  end
end
