#pragma once
// The control numbers of the objects (142), modifiers (143), material (141) and tracker (148)
// panels, as their templates in resources/panels/ list them.

namespace terra {

namespace objects_panel {
constexpr int kIndex = 1083, kType = 1072, kX = 1089, kY = 1090, kZ = 1091, kSize = 1007,
              kSizeRough = 1080, kSizeExact = 1094, kSizeY = 1095, kSizeZ = 1096, kGridU = 1004,
              kGridV = 1003, kRepeatU = 1006, kRepeatV = 1005, kBlend = 1074, kTexture = 1202,
              kMaterial = 1203, kNormal = 1084, kSetControl = 1028, kLocal = 1029, kGlobal = 1030,
              kResetControl = 1031, kCloneType = 1008, kCloneCount = 1153, kCoeff1 = 1156,
              kCoeff2 = 1157, kList = 1233;
}  // namespace objects_panel

namespace modifiers_panel {
constexpr int kKind = 1100, kP1 = 1105, kP2 = 1008, kX = 1109, kY = 1110, kZ = 1111,
              kIndex = 1102, kCount = 1115, kP1Label = 1162, kP2Label = 1163, kLog = 1201,
              kPrevious = 1101, kNext = 1103, kLast = 1112, kAdd = 1106, kDelete = 1104;
// The modifier menu (154), which the panel owns, sends 33100 + kind for each of the 64 kinds.
constexpr int kFirstMenuKind = 33100;
}  // namespace modifiers_panel

namespace material_panel {
constexpr int kIndex = 1091, kName = 1200, kAmbientR = 1032, kAmbientG = 1033, kAmbientB = 1034,
              kDiffuseR = 1029, kDiffuseG = 1030, kDiffuseB = 1031, kSpecularR = 1036,
              kSpecularG = 1025, kSpecularB = 1026, kPower = 1088, kStage1Slot = 1004,
              kStage1Type = 1002, kStage2Slot = 1005, kStage2Type = 1003, kMap = 1203,
              kDepth = 1092, kAmbientSwatch = 1166, kDiffuseSwatch = 1167, kSpecularSwatch = 1165;
}  // namespace material_panel

namespace tracker_panel {
constexpr int kRows = 1172, kSound = 1193, kLoadSound = 1194, kCommand = 1173, kP1 = 1174,
              kP2 = 1175, kP3 = 1176, kP4 = 1177, kHint = 1183, kInsertRow = 1178,
              kDeleteRow = 1179, kClearRow = 1180, kPlay = 1181, kStop = 1182;
}  // namespace tracker_panel

}  // namespace terra
