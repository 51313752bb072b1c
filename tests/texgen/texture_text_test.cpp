// The texture program text: byte-exact writing and the search-based reader with its limits.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui.h"
#include "texgen/texture_text.h"
#include "texture_fixture.h"

namespace terra {
namespace {

using test::TextureFixture;

std::string Header(const std::string& size = "256", const std::string& type = "0",
                   const std::string& name = "stone") {
  return "texture generation log\ntsize=" + size + ";\nttype=" + type + ";\ntname=" + name + ";\n";
}

struct TextureTextTest : ::testing::Test {
  TextureFixture f{32};
  HeadlessUi ui;
  // As "Load texture" reads a file into the current slot: the warnings shown, and the working
  // copies taken from the slot when the text was taken.
  TextureTextResult Read(const std::string& text) {
    TextureTextResult r = ReadTextureText(text, f.ws->slots[f.ws->currentSlot]);
    for (const Diagnostic& d : r.warnings.items) ui.ShowMessage(d.message, d.caption);
    if (r.ok) AdoptReadSlot(*f.ws);
    return r;
  }
  // As a save writes the current slot: its working copies stored first.
  std::string Write() {
    StoreCurrentSlot(*f.ws);
    std::string out;
    WriteTextureText(f.ws->slots[f.ws->currentSlot], out);
    return out;
  }
  const TextureCommand& Cmd(int n) { return f.ws->slots[f.ws->currentSlot].program[n]; }
};

TEST_F(TextureTextTest, WritesTheDocumentedLayoutAndReadsItBack) {
  const std::string text = Header() + "Clouds(40,7,64);\nDrwTxt(10,20,12,HELLO);\nend\n";
  ASSERT_TRUE(Read(text).ok);
  EXPECT_EQ(f.ws->currentSize, 256);
  EXPECT_EQ(f.ws->currentStep, 3);
  EXPECT_STREQ(f.ws->slots[0].name, "stone");
  EXPECT_EQ(Cmd(1).operation, kOpClouds);
  EXPECT_EQ(Cmd(2).operation, kOpDrwTxt);
  EXPECT_STREQ(Cmd(2).text, "HELLO");
  EXPECT_EQ(Write(), text);
}

TEST_F(TextureTextTest, RoundTripKeepsEveryCommandOfEveryOperation) {
  // One command of every operation, parameters distinct and signed.
  f.ws->currentSize = 512;
  f.ws->slots[0].type = 1;
  std::snprintf(f.ws->slots[0].name, sizeof f.ws->slots[0].name, "all ops");
  f.ws->currentStep = 1;
  for (int op = 1; op < kTextureOperationCount; ++op) {
    if (IsHeading(op)) continue;
    TextureCommand& c = f.ws->slots[0].program[f.ws->currentStep++];
    c = TextureCommand{};
    c.operation = op;
    for (int k = 0; k < OperationEntry(op).parameterCount; ++k) c.p[k] = op * 10 - k * 7;
    if (op == kOpDrwTxt) std::snprintf(c.text, sizeof c.text, "A,B C!");
  }
  const TextureSlot before = f.ws->slots[0];
  const int end = f.ws->currentStep;
  const std::string text = Write();
  f.ws->slots[0] = TextureSlot{};
  ASSERT_TRUE(Read(text).ok);
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(f.ws->currentStep, end);
  EXPECT_EQ(f.ws->currentSize, 512);
  EXPECT_EQ(f.ws->slots[0].type, 1);
  EXPECT_STREQ(f.ws->slots[0].name, "all ops");
  for (int i = 1; i < end; ++i) {
    SCOPED_TRACE(OperationEntry(before.program[i].operation).name);
    EXPECT_EQ(Cmd(i).operation, before.program[i].operation);
    for (int k = 0; k < OperationEntry(Cmd(i).operation).parameterCount; ++k)
      EXPECT_EQ(Cmd(i).p[k], before.program[i].p[k]);
    EXPECT_STREQ(Cmd(i).text, before.program[i].text);
  }
  EXPECT_EQ(Write(), text);
}

TEST_F(TextureTextTest, EmptyProgramIsFourHeaderLinesAndEnd) {
  ASSERT_TRUE(Read(Header("64", "0", "")).ok);  // no "end": reading stops at the end
  EXPECT_EQ(f.ws->currentStep, 1);
  EXPECT_EQ(f.ws->slots[0].name[0], 0);
  EXPECT_EQ(Write(), Header("64", "0", "") + "end\n");
}

TEST_F(TextureTextTest, KeywordsThatBeginWithAnotherAreToldApart) {
  ASSERT_TRUE(Read(Header() + "ClearRGB();\nClear();\nInvertAlfa();\nInvert();\n"
                              "Map2dPShift2(1,2,3,4,5);\nMap2dPShift(1,2,3);\nend\n").ok);
  const int want[] = {kOpClearRGB, kOpClear, kOpInvertAlfa, kOpInvert, kOpMap2dPShift2,
                      kOpMap2dPShift};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Cmd(i + 1).operation, want[i]) << i;
  EXPECT_EQ(Cmd(5).p[4], 5);
}

TEST_F(TextureTextTest, UnknownKeywordsWarnOncePerLineAndStillTakeAPlace) {
  const TextureTextResult r = Read(Header() + "Blurr(1,2);\nEmpty();\nFoo();\nMedian();\nend\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.unknownLines, 2);
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[0].text, "unknown command");
  EXPECT_EQ(ui.shown[0].caption, "error");
  EXPECT_EQ(f.ws->currentStep, 5);
  EXPECT_EQ(Cmd(1).operation, kTextureOperationCount);
  EXPECT_EQ(Cmd(4).operation, kOpMedian);
  // The unknown place runs nothing, and is written back as an Empty that does the same.
  const std::string out = Write();
  EXPECT_NE(out.find("Empty();\nEmpty();\nEmpty();\nMedian();\n"), std::string::npos) << out;
}

TEST_F(TextureTextTest, CarriageReturnLineEndsAreNotTextureText) {
  std::string crlf = "texture generation log\r\ntsize=128;\r\nttype=0;\r\ntname=x;\r\n"
                     "Blur(3,0);\r\nEmpty();\r\nend\r\n";
  const TextureTextResult r = Read(crlf);
  ASSERT_TRUE(r.ok);  // the header is found by searching
  EXPECT_EQ(f.ws->currentSize, 128);
  EXPECT_STREQ(f.ws->slots[0].name, "x");
  // Every command line starts at the line feed left by the carriage return.
  EXPECT_GE(r.unknownLines, 2);
  EXPECT_EQ(ui.shown.size(), static_cast<size_t>(r.unknownLines));
  EXPECT_NE(Cmd(1).operation, kOpBlur);
}

TEST_F(TextureTextTest, DrwTxtTextsKeepCommasStopAtParenthesisAndLeaveNoTrace) {
  ASSERT_TRUE(Read(Header() + "DrwTxt(1,2,3,A LONGER OLD TEXT HERE);\nend\n").ok);
  ASSERT_TRUE(Read(Header() + "DrwTxt(1,2,3,HI, YOU);\nDrwTxt(4,5,6,AB)CD);\nend\n").ok);
  EXPECT_STREQ(Cmd(1).text, "HI, YOU");
  for (size_t i = 8; i < sizeof Cmd(1).text; ++i) EXPECT_EQ(Cmd(1).text[i], 0) << i;
  EXPECT_STREQ(Cmd(2).text, "AB");
  EXPECT_EQ(Cmd(2).p[2], 6);
}

TEST_F(TextureTextTest, OutsideInputIsCutToTheRecords) {
  std::string longName(150, 'n');
  std::string longText(40, 'T');
  std::string text = Header("32", "0", longName) + "DrwTxt(1,2,3," + longText + ");\n";
  for (int i = 0; i < 300; ++i) text += "Empty();\n";
  text += "end\n";
  const TextureTextResult r = Read(text);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(std::string(f.ws->slots[0].name), std::string(99, 'n'));
  EXPECT_EQ(std::string(Cmd(1).text), std::string(31, 'T'));
  EXPECT_EQ(f.ws->currentStep, 255);  // commands 1..254
  EXPECT_EQ(r.consumed, text.size());  // a pack reader can go on after this text
}

TEST_F(TextureTextTest, NumbersReadLikeTheRuntimeLibrary) {
  ASSERT_TRUE(Read(Header() + "Box( 12,-7,x,+4,99999999999,-99999999999,5z);\nend\n").ok);
  const int32_t want[] = {12, -7, 0, 4, 2147483647, -2147483647 - 1, 5};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(Cmd(1).p[k], want[k]) << k;
}

TEST_F(TextureTextTest, TextsThatAreNotTextureTextsChangeNothing) {
  ASSERT_TRUE(Read(Header("64", "0", "keep") + "Empty();\nend\n").ok);
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"no tsize", "texture generation log\nttype=0;\ntname=a;\nEmpty();\nend\n"},
      {"no ttype", "tsize=64;\ntname=a;\nend\n"},
      {"no tname", "tsize=64;\nttype=0;\nEmpty();\n"},
      {"size not in the table", Header("100")},
      {"huge size", Header("100000")},
      {"negative size", Header("-256")},
      {"type 2", Header("64", "2")},
      {"empty text", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextureTextResult r = Read(c.text);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_STREQ(f.ws->slots[0].name, "keep");
    EXPECT_EQ(f.ws->slots[0].commandEnd, 2);
    EXPECT_EQ(f.ws->slots[0].size, 64);
  }
}

}  // namespace
}  // namespace terra
