/*
 * Turns a pair of shader bodies into a linked GL program for whichever kind of context is current.
 * Each body is compiled behind a prelude chosen for desktop GL or GLES, then both stages are
 * linked. Zero stands for failure at each step, and whatever GL objects exist by then are deleted
 * before it is returned. Everything here queries or calls GL, so a context must be current first.
 */
#include "platform/render/GlProgram.h"

#include "platform/core/Log.h"

#include <string>

namespace racer {

std::string_view ShaderPrelude() {
    if (epoxy_is_desktop_gl()) return "#version 330 core\n";
    // GLES has no default float precision in fragment shaders and none at all for
    // shadow samplers.
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
}

bool HasRequiredGlVersion() {
    const int version = epoxy_gl_version();
    // The version is major times ten plus minor, so desktop 3.2 gives 32 and fails while ES 3.0
    // gives 30 and passes.
    return epoxy_is_desktop_gl() ? version >= 33 : version >= 30;
}

namespace {

// The first line of a compiler log: enough to find the fault, and one log line stays one.
std::string FirstLine(const std::string& text) {
    const size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

GLuint CompileStage(GLenum stage, std::string_view name, std::string_view body, Logger& log) {
    const std::string_view prelude = ShaderPrelude();
    // The prelude goes first because #version must precede all other code, so a body must not
    // carry its own. Explicit lengths are passed since a string_view need not end in a null.
    const GLchar* sources[2] = {prelude.data(), body.data()};
    const GLint lengths[2] = {static_cast<GLint>(prelude.size()), static_cast<GLint>(body.size())};
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 2, sources, lengths);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length counts the terminating null and may be 0, so at least one byte is
        // kept. Reading back through c_str() stops at that null.
        std::string message(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetShaderInfoLog(shader, static_cast<GLsizei>(message.size()), nullptr, message.data());
        log.Info("renderer: " + std::string(name) + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                 " shader does not compile: " + FirstLine(message.c_str()));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLuint CompileProgram(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody, Logger& log) {
    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, name, vertexBody, log);
    if (vertex == 0) return 0;
    const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, name, fragmentBody, log);
    if (fragment == 0) {
        // Not yet attached to a program, so nothing else would free it.
        glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // The program keeps the compiled stages; flagging them now frees them with it.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string message(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(program, static_cast<GLsizei>(message.size()), nullptr, message.data());
        log.Info("renderer: " + std::string(name) + " program does not link: " + FirstLine(message.c_str()));
        // Also frees both stages, already flagged for deletion.
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace racer
