object Form1: TFuzzForm
end
