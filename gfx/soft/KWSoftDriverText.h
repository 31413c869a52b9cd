#pragma once

// The software driver's identification text: maker, driver name and version, each line ended.
constexpr char kKWSoftDriverIdentification[] = "Kelvor 3D GDriver\nSoftware\n1.0\n";
