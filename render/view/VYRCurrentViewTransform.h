#pragma once

class cIVYRLighting;
class cVYRViewProjection;
class cVYRViewTransform;

// The view transform, projection and lighting of the 3D view, set by the code that creates the
// view; null while no 3D view exists.
cVYRViewTransform* VYRGetCurrentViewTransform();
void VYRSetCurrentViewTransform(cVYRViewTransform* transform);
cVYRViewProjection* VYRGetCurrentViewProjection();
void VYRSetCurrentViewProjection(cVYRViewProjection* projection);
cIVYRLighting* VYRGetCurrentLighting();
void VYRSetCurrentLighting(cIVYRLighting* lighting);
