# The state code (parameter document, state chunk, preset files and store, folders and settings
# file), which the state tests and the fuzzers build on their own against a test plug-in.
set(NIVOLUX_STATE_SOURCES
    about_text.cpp named_params.cpp plug_paths.cpp preset_document.cpp preset_manager.cpp
    state_chunk.cpp wide_path.cpp xml_parameters.cpp xml_preset.cpp)
list(TRANSFORM NIVOLUX_STATE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
