#pragma once

// The scaler's error codes: every failure inside it reaches the caller's entry point as one of
// these.
constexpr int kScalerErrorNoMemoryRecord = 10000;
constexpr int kScalerErrorNoMatrix = 10001;
constexpr int kScalerErrorResolution = 10002;
constexpr int kScalerErrorRenderMode = 10003;
constexpr int kScalerErrorNoOutline = 10005;
constexpr int kScalerErrorContextGuard = 10007;
constexpr int kScalerErrorOutOfMemory = 10008;
constexpr int kScalerErrorBlockGuard = 10009;
constexpr int kScalerErrorNoMemory = 10011;
constexpr int kScalerErrorTooManyBlocks = 10012;
constexpr int kScalerErrorBlockCount = 10013;
constexpr int kScalerErrorResize = 10014;
constexpr int kScalerErrorBlockSlot = 10015;
constexpr int kScalerErrorNoFreeSlot = 10017;
constexpr int kScalerErrorDeadMemory = 10019;
constexpr int kScalerErrorCharMapFormat = 10021;
constexpr int kScalerErrorRead = 10024;
constexpr int kScalerErrorBadData = 10025;
