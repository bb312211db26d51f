// The binding library: include this to register classes, functions and constants.
#pragma once

#include "binding/CustomClass.h"
#include "binding/Declarator.h"
#include "binding/Host.h"
#include "binding/Containers.h"
