#pragma once

// What a run did to one output, or would do under --check.
enum class outputVerdict { created, changed, unchanged, refused, failed };

// "created", "changed", ...
const char* verdictWord(outputVerdict verdict);
