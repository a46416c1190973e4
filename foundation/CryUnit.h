#pragma once
// SHA-1 digests, random strings and the table-driven byte cipher of the log files.
#include "foundation/ByteCipher.h"
#include "foundation/CipherSettings.h"
#include "foundation/RandomStrings.h"
#include "foundation/Sha1.h"
