// Ending the scene load early. The loaders ask LoadCancelled() before each texture and each
// model, the steps that take the time, and skip what remains once it says yes; what was made
// so far is released as a full scene is. Nothing cancels a load unless the application sets
// its question for the time of the load, so tools, tests and fuzzers always load everything.
#pragma once

void SetLoadCancelCheck(bool (*check)());  // nullptr: never cancelled
bool LoadCancelled();
