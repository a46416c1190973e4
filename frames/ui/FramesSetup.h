#pragma once
// The master-data frames' part of the program's start-up: the search phrase of every record list, the message
// frame behind the shell's information frames, and the page views. app/Subsystems.cpp calls it once.
void InstallFramesViews();
