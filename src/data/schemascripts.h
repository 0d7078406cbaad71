#pragma once

#include <vector>

// One upgrade: the statements that bring a file from version - 1 to version.
struct SchemaStep {
    int version;
    const char* script;
};

// Compiled in from resources/ by the build (see embedschema.cmake).
const char* baseSchemaScript();
std::vector<SchemaStep> upgradeScripts();
