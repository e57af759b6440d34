#include "db/demotheme.h"

#include <QtEndian>

#include <algorithm>
#include <functional>

namespace demo {

namespace {

struct Rgb {
    int r;
    int g;
    int b;
};

// A 24-bit Windows bitmap, which the picture loader reads on every platform
// and which needs nothing beyond this code to write.
QByteArray Bitmap(int width, int height, const std::function<Rgb(int x, int y)>& pixel)
{
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const int imageBytes = rowBytes * height;
    QByteArray bytes(54 + imageBytes, '\0');
    auto put32 = [&](int offset, quint32 value) { qToLittleEndian(value, bytes.data() + offset); };
    auto put16 = [&](int offset, quint16 value) { qToLittleEndian(value, bytes.data() + offset); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<quint32>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<quint32>(width));
    put32(22, static_cast<quint32>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, static_cast<quint32>(imageBytes));
    put32(38, 3780);  // 96 dots per inch
    put32(42, 3780);
    // Rows bottom-up, each pixel blue, green, red.
    for (int y = 0; y < height; ++y) {
        char* row = bytes.data() + 54 + (height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            row[x * 3] = static_cast<char>(std::clamp(c.b, 0, 255));
            row[x * 3 + 1] = static_cast<char>(std::clamp(c.g, 0, 255));
            row[x * 3 + 2] = static_cast<char>(std::clamp(c.r, 0, 255));
        }
    }
    return bytes;
}

// The celadon glaze: a soft green-grey with a fine crackle of lighter lines.
Rgb Glaze(int x, int y, int size)
{
    const bool crackle = (x + 2 * y) % size == 0 || (3 * x + size - y) % size == 0;
    const int shade = (x * 7 + y * 5) % 9;
    return crackle ? Rgb{214, 230, 222} : Rgb{176 + shade, 204 + shade, 190 + shade};
}

QByteArray Descriptor()
{
    // Written in the vocabulary of addins/THEMES.md. The main window is the
    // only window loaded when the theme is applied at start-up; the entries
    // for the desks apply when the worker applies the theme again from the
    // theme manager while they are open.
    return QByteArrayLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<theme id="DefaultTheme" name="青瓷" description="青灰的底色与冰裂纹，示例主题。" version="1.0"
       icon="icon.bmp" pic="preview.bmp" url="">
  <Form id="frmMain">
    <FormTheme>
      <ApplyParam>
        <Property><Name>BackColor</Name><Type>RGBColor</Type><Value>176,204,190</Value></Property>
        <Property><Name>Picture</Name><Type>Picture</Type><Value>skin\back.bmp</Value></Property>
      </ApplyParam>
    </FormTheme>
    <Controls>
      <Control id="pic">
        <ApplyParam>
          <Property><Name>BackColor</Name><Type>StrColor</Type><Value>0xD6E6DE</Value></Property>
        </ApplyParam>
      </Control>
      <Control id="sbStatusBar">
        <ApplyParam>
          <Property><Name>BackColor</Name><Type>RGBColor</Type><Value>214,230,222</Value></Property>
        </ApplyParam>
      </Control>
      <Control id="sbPanel1">
        <ApplyParam>
          <Property><Name>ForeColor</Name><Type>RGBColor</Type><Value>40,80,64</Value></Property>
          <Property><Name>FontBold</Name><Type>CBool</Type><Value>True</Value></Property>
        </ApplyParam>
      </Control>
    </Controls>
  </Form>
  <Form id="frmConsign">
    <Controls>
      <Control id="lblTitle" index="0">
        <ApplyParam>
          <Property><Name>ForeColor</Name><Type>LongColor</Type><Value>4214824</Value></Property>
        </ApplyParam>
      </Control>
    </Controls>
  </Form>
</theme>
)");
}

}  // namespace

std::vector<DemoFile> SampleThemeFiles()
{
    const QString folder = QString::fromLatin1(kSampleThemeFolder) + u'/';
    return {
        {folder + QStringLiteral("theme.xml"), Descriptor()},
        {folder + QStringLiteral("skin/back.bmp"), Bitmap(48, 48, [](int x, int y) { return Glaze(x, y, 24); })},
        {folder + QStringLiteral("icon.bmp"),
         Bitmap(16, 16, [](int x, int y) {
             const bool rim = x == 0 || y == 0 || x == 15 || y == 15;
             return rim ? Rgb{64, 112, 96} : Glaze(x, y, 8);
         })},
        {folder + QStringLiteral("preview.bmp"), Bitmap(160, 120, [](int x, int y) {
             // A miniature main window: the band, the glazed client area, the status line.
             if (y < 14)
                 return Rgb{214, 230, 222};
             if (y > 110)
                 return Rgb{214, 230, 222};
             return Glaze(x, y, 24);
         })},
    };
}

}  // namespace demo
