#pragma once

class cIKWGDriver;

// Whether the driver, in a display mode, rounds the positions of tiny primitives: a grid of
// quads an eighth of a pixel wide at sub-pixel offsets is drawn and read back, and more than one
// lit cell means rounding (as under forced full-scene anti-aliasing). False without hardware
// rendering, without a screen capture, or with at most one cell lit.
bool ProbeSubpixelPrecision(cIKWGDriver* driver);
