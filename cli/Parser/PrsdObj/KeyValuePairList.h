// The attribute list of a parsed command, in the order the grammar added them.
// The list never frees the attributes it points to.
#pragma once

#include "cli/Parser/PrsdObj/KeyValue.h"
#include "libmods/PelUtil/List/list.h"

typedef UTILS::List<KeyValue*> KeyValuePairList;
