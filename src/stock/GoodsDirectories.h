#pragma once
// The two directories of the goods catalogue: goods classes and units of measure.

#include "common/DirectoryService.h"

const DirectorySpec& GoodsClassDirectory();
const DirectorySpec& UnitDirectory();
