#pragma once
// The entry texts of the panels' lists and the parameter labels, one table per list, so that the
// lists, the objects list's lines and the modifier log all read from the same words.
#include <string>
#include <vector>

namespace terra {

constexpr int kBlendTypeCount = 7;
constexpr int kCloneTypeCount = 16;
constexpr int kStageTypeCount = 12;
constexpr int kTrackCommandCount = 14;

// Object types 0..27 as the creation menu names them; an unknown type reads "type N".
std::string ObjectTypeText(int type);
// Modifier kinds 0..63; the texture kinds that share a word with a geometry kind say so
// ("texture move"); an unknown kind reads "kind N".
std::string ModifierKindText(int kind);
// What p1 and p2 mean for a kind ("-" where the kind does not read it).
const char* ModifierP1Label(int kind);
const char* ModifierP2Label(int kind);
const char* BlendTypeText(int blend);       // 0..6
const char* CloneTypeText(int cloneType);   // 0..15
const char* StageTypeText(int stageType);   // 0..11
// Track commands 0..13 ("......." .. "PAnim"); "" outside.
const char* TrackCommandName(int command);
// What the four parameters of a track command are ("p1 scene").
const char* TrackCommandHint(int command);

// Whole lists for the combo boxes.
std::vector<std::string> ObjectTypeItems();
std::vector<std::string> ModifierKindItems();
std::vector<std::string> BlendTypeItems();
std::vector<std::string> CloneTypeItems();
std::vector<std::string> StageTypeItems();
std::vector<std::string> TrackCommandItems();

}  // namespace terra
