#pragma once

class cIVYRLightingManager;
class cVYRViewProjection;
class cVYRViewTransform;

// The view transform, projection and lighting of the 3D view, set by the code that creates the
// view; null while no 3D view exists.
cVYRViewTransform* VYRGetCurrentViewTransform();
void VYRSetCurrentViewTransform(cVYRViewTransform* transform);
cVYRViewProjection* VYRGetCurrentViewProjection();
void VYRSetCurrentViewProjection(cVYRViewProjection* projection);
cIVYRLightingManager* VYRGetCurrentLighting();
void VYRSetCurrentLighting(cIVYRLightingManager* lighting);
