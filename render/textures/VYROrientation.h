#pragma once

class cPXRandom;

// Orthonormal frames and random directions. Matrices are 3 x 3 floats in row order; "columns"
// below are the matrix's columns.

// The middle column is v; v must not be the zero vector.
void MakeBasisAroundAxis(const float v[3], float m[9]);

// Unit vectors drawn uniformly from the generator's double range.
void RandomDirection2(float out[2], cPXRandom& random);
void RandomDirection3(float out[3], cPXRandom& random);

// With p and q the horizontal perpendiculars (d.z, 0, -d.x) and (-d.z, 0, d.x), normalised:
// columns p, d x p, d; for a vertical d, (0, 0, 1), (1, 0, 0), d.
void MakeOrientationFromDirection(const float d[3], float m[9]);
// Columns d, q x d, q; for a vertical d, d, (0, 0, 1), (1, 0, 0).
void MakeOrientationFromDirectionX(const float d[3], float m[9]);
// The transposes of the two above.
void MakeOrientationRowsFromDirection(const float d[3], float m[9]);
void MakeOrientationRowsFromDirectionX(const float d[3], float m[9]);
