#pragma once
#include "qtprint.h"
#include "testenv.h"

#include <QString>
#include <ostream>

// The temporary folder standing in for the home folder during these tests.
inline QString GuiTestRoot()
{
    return velmor::test::TestHomeRoot();
}

