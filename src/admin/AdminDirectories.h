#pragma once
// The small directories of the shell: shops, trade methods and customer classes, offered by the
// registration window's lists and kept by their directory windows.

#include "common/DirectoryService.h"

const DirectorySpec& ShopDirectory();
const DirectorySpec& TradeMethodDirectory();
const DirectorySpec& CustomerClassDirectory();
