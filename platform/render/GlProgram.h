#pragma once
// Shader programs for the renderer and the overlay. Shader bodies are written once in the
// common ground of GLSL "330 core" and "300 es"; the version line and default precisions
// are prefixed here for the context in use.
#include <epoxy/gl.h>

#include <string_view>

namespace racer {

class Logger;

/// The lines that start every shader for the current context ("#version 330 core" on
/// desktop GL, "#version 300 es" plus precisions on GLES). Needs a current context.
std::string_view ShaderPrelude();

/// Compiles and links a program; returns 0 and logs one line naming `name` and the
/// compiler's first message on failure. The caller owns the program (glDeleteProgram).
GLuint CompileProgram(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody, Logger& log);

/// True if the current context is at least OpenGL 3.3 or OpenGL ES 3.0.
bool HasRequiredGlVersion();

}  // namespace racer
