// The bundled bitmap font: the committed copy matches what the build draws, and the glyphs show
// what the editor expects at the places text drawing assumes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A character's position here is its glyph index in the file, so the order must match the strip:
// '!' is 0, '0' is 4 and 'A' is 14.
constexpr std::string_view kOrder = "!?.,0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// 40 glyphs of 16 rows at 2 bytes a row make 1280 bytes, plus the 5 of the header.
constexpr std::size_t kFileBytes = 1285;
constexpr std::size_t kHeaderBytes = 5;

// A file that cannot be opened yields an empty vector, so a missing font shows up as a wrong size.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = ReadAll(std::string(TM_SOURCE_DIR) + "/resources/micra.wbmp");
    // A fatal failure here skips the test body, which lets Lit index the bytes without a bounds
    // check.
    ASSERT_EQ(font.size(), kFileBytes);
  }

  // Pixel (x, y) of the glyph for `c`, y = 0 the top row.
  bool Lit(char c, int x, int y) const {
    // Only characters in kOrder may be passed, as find gives npos for others. For 'A' at x = 9, y
    // = 3 the byte is 5 + 14 * 32 + 3 * 2 + 1 = 460, and the pixel is its bit 6.
    const std::size_t glyph = kOrder.find(c);
    const uint8_t byte = font[kHeaderBytes + glyph * 32 + y * 2 + x / 8];
    return (byte >> (7 - x % 8)) & 1;
  }
  int LitInRows(char c, int fromRow, int toRow) const {
    int n = 0;
    for (int y = fromRow; y <= toRow; ++y)
      for (int x = 0; x < 16; ++x) n += Lit(c, x, y);
    return n;
  }
  bool RowLit(char c, int y) const { return LitInRows(c, y, y) > 0; }

  std::vector<uint8_t> font;
};

TEST(FontFile, CommittedCopyIsWhatTheBuildDraws) {
  const std::vector<uint8_t> committed = ReadAll(std::string(TM_SOURCE_DIR) + "/resources/micra.wbmp");
  const std::vector<uint8_t> built = ReadAll(std::string(TM_BINARY_DIR) + "/bin/micra.wbmp");
  EXPECT_EQ(committed.size(), kFileBytes);
  EXPECT_EQ(built.size(), kFileBytes);
  EXPECT_TRUE(committed == built) << "resources/micra.wbmp is stale: regenerate it with make_font";
}

TEST_F(FontTest, HeaderIsAWbmpStripSixteenWideAndSixHundredFortyHigh) {
  const std::vector<uint8_t> header(font.begin(), font.begin() + kHeaderBytes);
  // The height is a multi-byte integer with 7 bits per byte: 0x85 carries 5 and a continuation
  // bit, so 5 * 128 + 0 = 640.
  EXPECT_EQ(header, (std::vector<uint8_t>{0x00, 0x00, 0x10, 0x85, 0x00}));
}

TEST_F(FontTest, GlyphsKeepTheCellMarginAndShareBaselineAndCapHeight) {
  for (char c : kOrder) {
    SCOPED_TRACE(std::string("glyph ") + c);
    EXPECT_FALSE(RowLit(c, 0));
    EXPECT_FALSE(RowLit(c, 15));
    for (int y = 0; y < 16; ++y)
      for (int x : {0, 1, 14, 15}) EXPECT_FALSE(Lit(c, x, y)) << "x " << x << " y " << y;
    EXPECT_TRUE(RowLit(c, 14)) << "does not stand on the baseline";
    if (c != '.' && c != ',') {
      EXPECT_TRUE(RowLit(c, 1)) << "does not reach the cap height";
    }
  }
}

TEST_F(FontTest, StrokesAreNeverOnePixelWide) {
  for (char c : kOrder) {
    for (int y = 0; y < 16; ++y) {
      int run = 0;
      // x runs one past the last column so that a run touching the right edge is closed and
      // checked too.
      for (int x = 0; x <= 16; ++x) {
        if (x < 16 && Lit(c, x, y)) {
          ++run;
          continue;
        }
        EXPECT_NE(run, 1) << "glyph " << c << " row " << y << " ends a 1-pixel run at x " << x;
        run = 0;
      }
    }
  }
}

TEST_F(FontTest, PeriodAndCommaSitLowAndThePeriodIsASquareDot) {
  EXPECT_EQ(LitInRows('.', 0, 12), 0);
  EXPECT_EQ(LitInRows(',', 0, 10), 0);
  EXPECT_GT(LitInRows(',', 11, 12), 0) << "a comma is taller than a period";
  int lit = 0;
  for (int y = 13; y <= 14; ++y)
    for (int x = 7; x <= 8; ++x) lit += Lit('.', x, y);
  // Four lit here and four in the whole of both rows mean that nothing beside the 2 by 2 dot is
  // lit.
  EXPECT_EQ(lit, 4);
  EXPECT_EQ(LitInRows('.', 13, 14), 4);
}

TEST_F(FontTest, ExclamationIsAStemAGapAndADot) {
  // -1 means not found yet. Each mark is set once, and only after the one before it, so one pass
  // finds stem, gap and dot.
  int top = -1, stemEnd = -1, dotStart = -1;
  for (int y = 0; y < 16; ++y) {
    const bool lit = RowLit('!', y);
    if (lit && top < 0) top = y;
    if (!lit && top >= 0 && stemEnd < 0) stemEnd = y;
    if (lit && stemEnd >= 0 && dotStart < 0) dotStart = y;
  }
  ASSERT_EQ(top, 1);
  ASSERT_GT(stemEnd, 0);
  ASSERT_GT(dotStart, stemEnd) << "no gap between stem and dot";
  // With the dot ending on row 14 its height is 15 - dotStart: a dot from row 13 is 2 rows high
  // and asks for a stem of at least 6.
  EXPECT_GE(stemEnd - top, 3 * (15 - dotStart)) << "the stem should be much longer than the dot";
  // The stem is one straight column pair above the dot.
  for (int y = top; y < stemEnd; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Lit('!', x, y), Lit('!', x, 14)) << "x " << x << " y " << y;
}

TEST_F(FontTest, LookAlikesDifferClearly) {
  const char pairs[][2] = {{'0', 'O'}, {'1', 'I'}, {'5', 'S'}, {'8', 'B'}, {'2', 'Z'}};
  for (const auto& p : pairs) {
    int differing = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) differing += Lit(p[0], x, y) != Lit(p[1], x, y);
    EXPECT_GE(differing, 12) << p[0] << " and " << p[1];
  }
  // The views carry an explicit length of 32, so zero bytes inside a glyph do not end the
  // comparison.
  for (std::size_t i = 0; i < kOrder.size(); ++i)
    for (std::size_t j = i + 1; j < kOrder.size(); ++j)
      EXPECT_NE(std::string_view(reinterpret_cast<const char*>(font.data()) + kHeaderBytes + i * 32, 32),
                std::string_view(reinterpret_cast<const char*>(font.data()) + kHeaderBytes + j * 32, 32))
          << kOrder[i] << " and " << kOrder[j] << " are the same picture";
}

}  // namespace
