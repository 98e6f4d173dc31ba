/*
 * Provides the SMS part's window registration entry point, which registers nothing.
 */
#include "sms/register.h"

#include "core/windowregistry.h"

void RegisterSmsWindows() {}
