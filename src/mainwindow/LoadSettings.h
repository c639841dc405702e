#pragma once

class FileListView;
struct ProgramState;

// Reads Settings.ini once at start-up: the view, sorting and grid lines of the file list and
// the extract, viewer, scanner and compression settings. Missing or garbled values take their
// fixed outcomes; nothing is reported.
void LoadSettings(ProgramState &state, FileListView &ListFiles);
