#pragma once

class FourPs;

// The tooltips of the panel's controls and of its graph and map windows: a
// table of object names and texts for each widget tree, and the few controls
// whose text is made from parts (the map kinds, the rows' cells). The texts
// keep the translation context "PanelTips" wherever they are applied.
class PanelTips
{
public:
    static void apply(FourPs& panel);
};
