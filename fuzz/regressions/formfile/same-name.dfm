object Form1: TFuzzForm
  object A: TFuzzItem
  end
  object a: TFuzzItem
  end
end
