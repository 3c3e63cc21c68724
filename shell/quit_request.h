// Whether the program has been asked to end while it is busy with something that pumps no
// messages (the scene load). The request stays in the queue, so the frame loop still takes it
// and ends the run by its usual exit path; long work only asks between its steps and stops early.
#pragma once

// True when a WM_CLOSE or WM_QUIT waits in the thread's queue.
bool QuitRequested();
