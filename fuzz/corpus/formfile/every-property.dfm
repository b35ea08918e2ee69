object Form1: TFuzzForm
  object Item1: TFuzzItem
    Count = -12
    Text = 'It''s'#13#10'two lines' + ' joined'
    Flag = True
    Styles = [fsBold, fsItalic]
    Pen = psDash
    Color = clWindow
    Ratio = 0.125
    Next = Item2
    OnEvent = Click
    Font.Size = 12
    Font.Name = 'Arial'
    Lines.Strings = (
      'one'
      'two')
    Picture.Data = {
      0A54506E67496D6167655100000089504E470D0A1A0A0000000D494844520000
      00060000000408020000002266D914000000184944415408D763FCCF800E5856
      3384121662646040D70A00B8780409F7CC61940000000049454E44AE426082}
  end
  object Item2: TFuzzItem
    Color = $00FF8000
    Next = Item1
  end
end
