// A document as plain text and back, for the command line's --export and --import: the text in
// the terminal's character set with its line breaks as newlines and without the mark, and a new
// document made of a text file with the mark at its end.
#pragma once

#include <string>

// Writes the text of the document file `documentName` to standard output. 0, or 1 after telling
// standard error why (no such file, no document, standard output takes nothing).
int exportText(const std::string& documentName);

// Makes the new document file `documentName` from the text file `textName` ("-" for standard
// input), in UTF-8 or else the locale's character set; never over a file that exists. A
// character that code page 852 lacks is taken as the typed one is; one with no equivalent is an
// error that names its line. 0, or 1 after telling standard error why, with no file made. The
// names are the file system's, as the command line gives them.
int importText(const std::string& textName, const std::string& documentName);
