# The documents a Linux install carries (the manual pages and the Debian changelog): each is
# written into the build tree with the project version (@PROJECT_VERSION@) and, for the
# changelog's top entry, its date (@TOVARIN_CHANGELOG_DATE@) put in, then compressed as Debian
# keeps them, so that the version is set in one place, project() in CMakeLists.txt.

include(GNUInstallDirs)

# RFC 5322, as a Debian changelog dates its entries. string(TIMESTAMP) takes SOURCE_DATE_EPOCH
# where it is set, as a release sets it to the commit's time, so that a release's package is
# the same from build to build; elsewhere it is the time of configuring.
string(TIMESTAMP TOVARIN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

# tovarin_install_document(SOURCE DESTINATION): SOURCE (relative to the calling folder) with
# the version put in, compressed with gzip -9n (-n: no name or time stamp inside, so the file
# is the same from build to build) and installed into DESTINATION as NAME.gz.
function(tovarin_install_document source destination)
  get_filename_component(name ${source} NAME)
  set(dir ${PROJECT_BINARY_DIR}/generated/documents)
  configure_file(${source} ${dir}/${name} @ONLY)
  add_custom_command(
    OUTPUT ${dir}/${name}.gz
    COMMAND sh -c "gzip -9nc \"$1\" >\"$2\"" sh ${dir}/${name} ${dir}/${name}.gz
    DEPENDS ${dir}/${name}
    VERBATIM)
  add_custom_target(tovarin_document_${name} ALL DEPENDS ${dir}/${name}.gz)
  install(FILES ${dir}/${name}.gz DESTINATION ${destination})
endfunction()
