// The question that ends a scene load early (see load_cancel.h).
#include "scene/load_cancel.h"

namespace {

bool (*g_check)() = nullptr;

}  // namespace

void SetLoadCancelCheck(bool (*check)()) { g_check = check; }

bool LoadCancelled() { return g_check != nullptr && g_check(); }
