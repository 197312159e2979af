// The invoke text that carries every call between the movie and the shell, both directions.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The value of the request's first attribute (the function name), references decoded; empty when
// the request has fewer than two double quotes or the two are adjacent.
std::u16string ParseInvokeName(std::u16string_view request);

// Appends the request's arguments, in order and references decoded, to arguments.
void ParseInvokeArguments(std::u16string_view request, std::vector<std::u16string>& arguments);
// The same from a request the caller gives up: a long argument (the hex of a file write is nearly
// all of its request) takes over the request's storage instead of being copied out of it.
void ParseInvokeArguments(std::u16string&& request, std::vector<std::u16string>& arguments);

// The request that calls the movie's function name with every argument as a string element.
std::u16string BuildInvokeXml(const std::u16string& name, std::span<const std::u16string> arguments);
