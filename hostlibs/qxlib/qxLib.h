#pragma once
// The whole utility library in one include.

#include "hostlibs/qxlib/TVariantList.h"
#include "hostlibs/qxlib/TqxComboBoxValue.h"
#include "hostlibs/qxlib/qxFunctions.h"
