#pragma once
// File-dialog filters: the program writes them as "Description|*.a;*.b|Description|*.*", Qt's file dialogs read
// "Description (*.a *.b);;Description (*.*)".
#include <QString>

#include <string>

// "KWD  (*.kwd)|*.kwd|all files|*.*" -> "KWD (*.kwd);;all files (*.*)": a description's runs of white space become
// one blank, and one that shows its patterns already ("KWD  (*.kwd)") is one Qt reads as it stands.
QString qtNameFilter(const std::string& filter);
