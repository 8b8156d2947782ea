// All framework service interfaces at once.
#pragma once

#include "factory_interface.h"
#include "module_interface.h"
#include "module_loader_interface.h"
#include "object_interface.h"
#include "object_mgr_interface.h"
#include "object_stub_interface.h"
#include "push_error_interface.h"
#include "sys_object_interface.h"
#include "thread_mgr_interface.h"
#include "xml_interface.h"
