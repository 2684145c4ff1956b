#pragma once
// The burning library's C API (declared in namespace ::burn for C++) and the image
// library's, which declares the data source struct at file scope: the same C struct under
// two C++ names, converted in one place (discimage.cpp). Internal to the module.

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>
