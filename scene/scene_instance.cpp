// The program's one application object, built before the entry point runs. Kept in its own
// source so that every executable that runs the screensaver links exactly one.
#include "scene/scene_saver.h"

SceneSaver TheSceneSaver;
