/*
 * Emits the member definitions that the header's extern template declarations leave to the linker.
 */
#include "support/json_instances.hpp"

template class nlohmann::basic_json<>;
template class nlohmann::detail::serializer<nlohmann::json>;
