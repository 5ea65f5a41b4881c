// The field table of a plug-in that keeps its parameters as objects (the
// compressors), made from its parameter table, so each parameter is
// described once: field i is parameter id i, with its name, range, default,
// unit and listed text.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "effect_descriptor.h"
#include "parameter_object.h"

namespace velmora {

namespace parameter_fields_detail {

template <const auto& kSpecs, std::size_t I>
std::string ListedText(const std::int32_t* values) {
  return ParameterObject::ListedText(kSpecs[I], values[I]);
}

template <const auto& kSpecs, std::size_t... I>
constexpr std::array<FieldSpec, sizeof...(I)> Fields(std::index_sequence<I...>) {
  return {{FieldSpec{kSpecs[I].name, kSpecs[I].minimum, kSpecs[I].maximum,
                     kSpecs[I].defaultValue, kSpecs[I].unit, &ListedText<kSpecs, I>}...}};
}

}  // namespace parameter_fields_detail

// kSpecs: a constexpr std::array of ParameterSpec in id order.
template <const auto& kSpecs>
constexpr auto FieldsOfParameters() {
  return parameter_fields_detail::Fields<kSpecs>(std::make_index_sequence<kSpecs.size()>{});
}

}  // namespace velmora
