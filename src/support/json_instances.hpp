// nlohmann's tree is used in nearly every file. Its members are compiled once, in
// json_instances.cpp, instead of in every file that uses them (the precompiled header carries
// this declaration to every file of the back end).
#pragma once

#include <nlohmann/json.hpp>

extern template class nlohmann::basic_json<>;
extern template class nlohmann::detail::serializer<nlohmann::json>;
