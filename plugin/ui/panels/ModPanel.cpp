#include "panels/ModPanel.h"

ModPanel::ModPanel (SlingrevContent& c) : Panel (c, "MOD-MATRIS", 6) {}
void ModPanel::clearAll() {}
ModPanel::~ModPanel() = default;
void ModPanel::resized() {}
void ModPanel::refresh() {}
