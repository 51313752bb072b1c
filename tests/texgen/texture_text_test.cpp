// The texture program text: byte-exact writing and the search-based reader with its limits.
#include "texgen/texture_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui.h"
#include "texture_fixture.h"

namespace terra {
namespace {

using test::TextureFixture;

std::string Header(const std::string& size = "256", const std::string& type = "0",
                   const std::string& name = "stone") {
  return "texture generation log\ntsize=" + size + ";\nttype=" + type + ";\ntname=" + name + ";\n";
}

// Reads and writes go through one workspace that starts at size 32, so a size of 256 or 64 seen
// after a read came from the text. The shown messages pile up in ui over several reads; a test
// that loops over cases clears them itself.
struct TextureTextTest : ::testing::Test {
  TextureFixture f{32};
  HeadlessUi ui;
  // As "Load texture" reads a file into the current slot: the warnings shown, and the working
  // copies taken from the slot when the text was taken.
  TextureTextResult Read(const std::string& text, const TextureTextSource& source = {}) {
    TextureTextResult r = ReadTextureText(text, f.ws->slots[f.ws->currentSlot], source);
    // Warnings are shown whether or not the text was taken. The error of a refused text is not
    // shown here; tests look at it in the returned result.
    for (const Diagnostic& d : r.warnings.items) ui.ShowMessage(d.message, d.caption);
    // Adopting after a refused text would replace the working size and step although nothing was
    // read.
    if (r.ok) AdoptReadSlot(*f.ws);
    return r;
  }
  // As a save writes the current slot: its working copies stored first.
  std::string Write() {
    // Tests set currentSize and currentStep in the workspace, while the writer is given the slot.
    // Without this step it would write the slot's older size and command end.
    StoreCurrentSlot(*f.ws);
    std::string out;
    WriteTextureText(f.ws->slots[f.ws->currentSlot], out);
    return out;
  }
  // Commands count from 1. The result is a reference into the slot, so it shows what the latest
  // read left there, and sizeof on its text gives the size of the whole array.
  const TextureCommand& Cmd(int n) { return f.ws->slots[f.ws->currentSlot].program[n]; }
};

TEST_F(TextureTextTest, WritesTheDocumentedLayoutAndReadsItBack) {
  const std::string text = Header() + "Clouds(40,7,64);\nDrwTxt(10,20,12,HELLO);\nend\n";
  ASSERT_TRUE(Read(text).ok);
  EXPECT_EQ(f.ws->currentSize, 256);
  // The step is one past the last command: two commands in places 1 and 2 give 3.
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
  // Type and name are set in the slot itself, unlike the size above, which is a working copy that
  // reaches the slot when Write stores it.
  f.ws->slots[0].type = 1;
  std::snprintf(f.ws->slots[0].name, sizeof f.ws->slots[0].name, "all ops");
  f.ws->currentStep = 1;
  // Headings have numbers among the operations but are no commands, so they are skipped and
  // currentStep grows only for real ones.
  for (int op = 1; op < kTextureOperationCount; ++op) {
    if (IsHeading(op)) continue;
    TextureCommand& c = f.ws->slots[0].program[f.ws->currentStep++];
    c = TextureCommand{};
    c.operation = op;
    // Values fall by 7 from one parameter to the next, so a swapped or dropped one shows.
    // Operation 2 counts 20, 13, 6, -1 as far as its parameters go, which brings in the sign.
    for (int k = 0; k < OperationEntry(op).parameterCount; ++k) c.p[k] = op * 10 - k * 7;
    // The comma, the space and the "!" must survive. A ")" is left out because the reader ends the
    // text there.
    if (op == kOpDrwTxt) std::snprintf(c.text, sizeof c.text, "A,B C!");
  }
  // Copied before Write stores the working copies, so its size and command end may be out of date.
  // Just its commands are compared below.
  const TextureSlot before = f.ws->slots[0];
  const int end = f.ws->currentStep;
  const std::string text = Write();
  // Wiping the slot makes sure that what is compared afterwards came out of the text and was not
  // left over.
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
  // Writing what was read must give the same bytes again, which also covers the header and the
  // layout.
  EXPECT_EQ(Write(), text);
}

TEST_F(TextureTextTest, EmptyProgramIsFourHeaderLinesAndEnd) {
  ASSERT_TRUE(Read(Header("64", "0", "")).ok);  // no "end": reading stops at the end
  EXPECT_EQ(f.ws->currentStep, 1);
  EXPECT_EQ(f.ws->slots[0].name[0], 0);
  EXPECT_EQ(Write(), Header("64", "0", "") + "end\n");
}

TEST_F(TextureTextTest, KeywordsThatBeginWithAnotherAreToldApart) {
  // In each pair the longer keyword comes first and the shorter follows. A reader that stopped at
  // the first matching beginning would take ClearRGB for Clear, or the other way round miss Clear.
  ASSERT_TRUE(Read(Header() + "ClearRGB();\nClear();\nInvertAlfa();\nInvert();\n"
                              "Map2dPShift2(1,2,3,4,5);\nMap2dPShift(1,2,3);\nend\n").ok);
  const int want[] = {kOpClearRGB, kOpClear, kOpInvertAlfa, kOpInvert, kOpMap2dPShift2,
                      kOpMap2dPShift};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Cmd(i + 1).operation, want[i]) << i;
  // The fifth value exists just for the longer keyword, so it shows that the line was read with
  // the parameters of Map2dPShift2.
  EXPECT_EQ(Cmd(5).p[4], 5);
}

TEST_F(TextureTextTest, UnknownKeywordsWarnOncePerLineAndStillTakeAPlace) {
  const TextureTextResult r = Read(Header() + "Blurr(1,2);\nEmpty();\nFoo();\nMedian();\nend\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.unknownLines, 2);
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[0].text, "line 5: unknown command \"Blurr\"");
  EXPECT_EQ(ui.shown[0].caption, "error");
  EXPECT_EQ(ui.shown[1].text, "line 7: unknown command \"Foo\"");
  EXPECT_EQ(f.ws->currentStep, 5);
  // The operation count is one past the last valid operation and marks a place whose keyword was
  // not known. Code that indexes by operation has to allow for it.
  EXPECT_EQ(Cmd(1).operation, kTextureOperationCount);
  EXPECT_EQ(Cmd(4).operation, kOpMedian);
  // The unknown place runs nothing, and is written back as an Empty that does the same.
  const std::string out = Write();
  // The three Empty lines stand for Blurr, the real Empty and Foo, so Median keeps its place as
  // command 4.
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
  // Equal counts mean that the unknown lines were the sole cause of messages.
  EXPECT_EQ(ui.shown.size(), static_cast<size_t>(r.unknownLines));
  EXPECT_NE(Cmd(1).operation, kOpBlur);
}

TEST_F(TextureTextTest, DrwTxtTextsKeepCommasStopAtParenthesisAndLeaveNoTrace) {
  // The first read leaves a long text in command 1, and the second puts a shorter one in the same
  // place.
  ASSERT_TRUE(Read(Header() + "DrwTxt(1,2,3,A LONGER OLD TEXT HERE);\nend\n").ok);
  ASSERT_TRUE(Read(Header() + "DrwTxt(1,2,3,HI, YOU);\nDrwTxt(4,5,6,AB)CD);\nend\n").ok);
  EXPECT_STREQ(Cmd(1).text, "HI, YOU");
  // "HI, YOU" fills bytes 0 to 6 and its terminator byte 7. The string comparison stops there, so
  // the rest is checked byte by byte for remains of the older text.
  for (size_t i = 8; i < sizeof Cmd(1).text; ++i) EXPECT_EQ(Cmd(1).text[i], 0) << i;
  EXPECT_STREQ(Cmd(2).text, "AB");
  EXPECT_EQ(Cmd(2).p[2], 6);
}

TEST_F(TextureTextTest, OutsideInputIsCutToTheRecords) {
  std::string longName(150, 'n');
  std::string longText(40, 'T');
  std::string text = Header("32", "0", longName) + "DrwTxt(1,2,3," + longText + ");\n";
  // With the DrwTxt line this makes 301 commands, 47 more than the 254 that are kept.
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
  // One line covers a leading space, a minus, a word without digits (0), a plus, values beyond
  // both ends of 32 bits (held at the limits) and digits followed by a letter (5).
  ASSERT_TRUE(Read(Header() + "Box( 12,-7,x,+4,99999999999,-99999999999,5z);\nend\n").ok);
  // The lowest value is written as a difference because 2147483648 alone does not fit a 32-bit
  // int.
  const int32_t want[] = {12, -7, 0, 4, 2147483647, -2147483647 - 1, 5};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(Cmd(1).p[k], want[k]) << k;
}

TEST_F(TextureTextTest, TextsThatAreNotTextureTextsChangeNothing) {
  // Fills the slot once, before all cases. It is not refilled between them, so a change made by
  // one refused text would still show in the cases after it.
  ASSERT_TRUE(Read(Header("64", "0", "keep") + "Empty();\nend\n").ok);
  struct Case {
    const char* name;
    std::string text;
  };
  // The first three each lack one header field; the next ones have all fields but a value out of
  // range. -256 is there because its digits alone would be a valid size.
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
    // One command gives an end of 2. The slot's own fields are checked, since the working copies
    // are not adopted after a refusal and would hide a change.
    EXPECT_EQ(f.ws->slots[0].commandEnd, 2);
    EXPECT_EQ(f.ws->slots[0].size, 64);
  }
}

// Every warning names where it is, so a long program can be fixed from the messages alone.
TEST_F(TextureTextTest, WarningsNameTheFileTheLineAndTheKeyword) {
  const std::string text =
      Header() + "Clouds(40,7,64);\nClods(1,2,3);\nBlur(3,0);\r\nInvert();\nend\n";
  struct Case {
    const char* name;
    TextureTextSource source;
    const char* unknown;  // the first warning, whole
  };
  const Case cases[] = {
      {"texture file", {"stone.ttx", {}, 1}, "stone.ttx:6: unknown command \"Clods\""},
      {"slot of a pack",
       {"demo.tsc", "texture slot 3", 800},
       "demo.tsc: texture slot 3: unknown command \"Clods\" (line 805)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.shown.clear();
    const TextureTextResult r = Read(text, c.source);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].text, c.unknown);
    EXPECT_EQ(ui.shown[0].caption, "error");  // the message box the editor shows it in
    // A carriage return hides a keyword that exists: the warning says why.
    EXPECT_NE(ui.shown[1].text.find("unknown command \"Blur\" (the line ends in a carriage return"),
              std::string::npos)
        << ui.shown[1].text;
    EXPECT_NE(ui.shown[1].text.find(c.source.item.empty() ? "stone.ttx:7: " : "(line 806)"),
              std::string::npos)
        << ui.shown[1].text;
    EXPECT_EQ(r.unknownLines, 2);
    // Both places run nothing and the program goes on after them.
    EXPECT_EQ(f.ws->currentStep, 5);
    EXPECT_EQ(Cmd(2).operation, kTextureOperationCount);
    EXPECT_EQ(Cmd(3).operation, kTextureOperationCount);
    EXPECT_EQ(Cmd(4).operation, kOpInvert);
  }
}

// A line is one command: what it lacks is not taken from the next line, and what it has beyond
// the command is named, not dropped unseen.
TEST_F(TextureTextTest, EachLineIsReadOnItsOwnAndWhatIsNotReadIsNamed) {
  // p lists the values expected, including the zeros that missing parameters must get. An empty
  // list compares none.
  struct Case {
    const char* name;
    const char* line;
    int operation;
    std::vector<int32_t> p;
    const char* text;     // DrwTxt's, or nullptr
    const char* warning;  // substring of the one warning, or nullptr for none
  };
  // Each case spoils one line in one way and expects one warning, except the first, which is
  // correct. In the last, 36 characters are cut to 31: the 26 letters and the digits 0 to 4.
  const Case cases[] = {
      {"as written", "Clouds(40,7,64);", kOpClouds, {40, 7, 64}, nullptr, nullptr},
      {"no \";\"",
       "Clouds(40,7,64)",
       kOpClouds,
       {40, 7, 64},
       nullptr,
       "x.ttx:5: no \";\" ends the Clouds command"},
      {"parameters missing",
       "Clouds(40);",
       kOpClouds,
       {40, 0, 0},
       nullptr,
       "Clouds takes 3 parameters; the line has fewer"},
      {"a parameter too many",
       "Blur(3,1,9);",
       kOpBlur,
       {3, 1},
       nullptr,
       "Blur takes 2 parameters; the line has more"},
      {"parameters where there are none",
       "Invert(5);",
       kOpInvert,
       {},
       nullptr,
       "Invert takes no parameters"},
      {"text after the \";\"",
       "Invert();Blur(3,1);",
       kOpInvert,
       {},
       nullptr,
       "\"Blur(3,1);\" after the \";\" is not read"},
      {"text between \")\" and \";\"",
       "DrwTxt(1,2,3,AB)CD);",
       kOpDrwTxt,
       {1, 2, 3},
       "AB",
       "\"CD)\" between \")\" and \";\""},
      {"DrwTxt without its \")\"",
       "DrwTxt(1,2,3,HELLO;",
       kOpDrwTxt,
       {1, 2, 3},
       "HELLO",
       "no \")\" ends the DrwTxt text"},
      {"DrwTxt without a text", "DrwTxt(1,2,3);", kOpDrwTxt, {1, 2, 3}, "", "DrwTxt has no text"},
      {"DrwTxt text too long",
       "DrwTxt(1,2,3,ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789);",
       kOpDrwTxt,
       {1, 2, 3},
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234",
       "is cut to 31 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.shown.clear();
    // The line under test, then two commands that must come through whole.
    const TextureTextResult r =
        Read(Header() + c.line + "\nBox(1,2,3,4,5,6,7);\nMedian();\nend\n", {"x.ttx", {}, 1});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(f.ws->currentStep, 4);
    EXPECT_EQ(Cmd(1).operation, c.operation);
    for (size_t k = 0; k < c.p.size(); ++k) EXPECT_EQ(Cmd(1).p[k], c.p[k]) << k;
    // A null text means no check, while "" demands that the text is empty.
    if (c.text) {
      EXPECT_STREQ(Cmd(1).text, c.text);
    }
    EXPECT_EQ(Cmd(2).operation, kOpBox);
    // Box takes seven values, so the last one being 7 shows that the line before it took nothing
    // from this one.
    EXPECT_EQ(Cmd(2).p[6], 7);
    EXPECT_EQ(Cmd(3).operation, kOpMedian);
    if (!c.warning) {
      // The message after << is evaluated only when the check fails, that is when there is a first
      // entry to print.
      EXPECT_TRUE(ui.shown.empty()) << ui.shown[0].text;
      continue;
    }
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].text.find(c.warning), std::string::npos) << ui.shown[0].text;
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with file and line.
    EXPECT_EQ(ui.shown[0].text.rfind("x.ttx:5: ", 0), 0u) << ui.shown[0].text;
    // A faulty line with a known keyword is warned about but does not count as unknown.
    EXPECT_EQ(r.unknownLines, 0);
  }
}

TEST_F(TextureTextTest, WhatTheRecordsCannotHoldIsCutWithAWarning) {
  std::string text = Header("32", "0", std::string(120, 'n'));
  for (int i = 0; i < 300; ++i) text += "Empty();\n";
  text += "end\nInvert();\n";
  const TextureTextResult r = Read(text, {"long.ttx", {}, 1});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(f.ws->currentStep, 255);
  std::vector<std::string> messages;
  for (const auto& shown : ui.shown) messages.push_back(shown.text);
  const std::vector<std::string> want = {
      "long.ttx:4: the name is cut to 99 characters",
      // Lines 5..258 are commands 1..254.
      "long.ttx:259: the program is cut at 254 commands: 46 command line(s) from here on are not "
      "read",
      "long.ttx:306: text after the \"end\" line is not read",
  };
  // Comparing the whole list also fixes the order of the warnings and that there are no others.
  EXPECT_EQ(messages, want);
}

TEST_F(TextureTextTest, RefusedHeaderFieldsAreQuotedAsWritten) {
  ASSERT_TRUE(Read(Header("64", "0", "keep") + "end\n").ok);
  struct Case {
    std::string text;
    const char* error;
  };
  // The numbers are quoted as written, not as converted. 4294967297 is 2^32 + 1 and would pass for
  // type 1 if cut to 32 bits, and "2 56" would shrink to 2. A missing field has no line to name,
  // so the last message gives the file alone.
  const Case cases[] = {
      {Header("99999999999999999999"),
       "t.ttx:2: tsize=99999999999999999999 is not a texture size (32, 64, ... 2048)"},
      {Header("-99999999999999999999"),
       "t.ttx:2: tsize=-99999999999999999999 is not a texture size"},
      {Header("256", "4294967297"), "t.ttx:3: ttype=4294967297 is not a texture type (0 or 1)"},
      {Header("2 56"), "t.ttx:2: tsize=2 56 is not a texture size"},
      {"tsize=64;\n", "t.ttx: no \"ttype=\" field: not a texture text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TextureTextResult r = Read(c.text, {"t.ttx", {}, 1});
    EXPECT_FALSE(r.ok);
    // Compares the beginning only, as some expected messages above stop before the list of sizes.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    EXPECT_STREQ(f.ws->slots[0].name, "keep");
  }
}

}  // namespace
}  // namespace terra
