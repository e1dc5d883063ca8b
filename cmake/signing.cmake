# Authenticode signatures of the programs the product ships (LumenixSetup.exe
# and the uninstaller in its payload): Windows warns before the consent prompt
# about a program that is not signed, and the prompt names a signed program by
# its signature's description.
#
# The maker signs with a certificate of their own: LUMENIX_SIGN_PFX (taken from
# the environment when the tree is configured) names its PFX file, and the
# build's environment gives its password, LUMENIX_SIGN_PASSWORD, and possibly
# a time-stamp server, LUMENIX_SIGN_TIMESTAMP_URL (scripts/sign.sh). Without
# one, the build makes a throwaway self-signed certificate in signing/ of the
# build tree and signs with that.
set(LUMENIX_SIGN_PFX "$ENV{LUMENIX_SIGN_PFX}" CACHE FILEPATH
  "the maker's code-signing certificate and key (PFX); empty: a test certificate made in the build tree")
set(LUMENIX_SIGN_CAFILE "" CACHE FILEPATH
  "root certificates that the signature test trusts when LUMENIX_SIGN_PFX is given; empty: the system's")

if(LUMENIX_SIGN_PFX)
  set(lumenix_sign ${CMAKE_COMMAND} -E env LUMENIX_SIGN_PFX=${LUMENIX_SIGN_PFX}
    ${CMAKE_SOURCE_DIR}/scripts/sign.sh)
  if(LUMENIX_SIGN_CAFILE)
    set(lumenix_signing_ca ${LUMENIX_SIGN_CAFILE})
  else()
    set(lumenix_signing_ca /etc/ssl/certs/ca-certificates.crt)
  endif()
  set(lumenix_signing_files ${LUMENIX_SIGN_PFX})
  add_custom_target(signing_certificate)
else()
  set(signing_dir ${CMAKE_BINARY_DIR}/signing)
  set(lumenix_sign ${CMAKE_SOURCE_DIR}/scripts/test-certificate.sh sign ${signing_dir})
  set(lumenix_signing_ca ${signing_dir}/test_signing.crt)
  set(lumenix_signing_files ${signing_dir}/test_signing.pfx)
  add_custom_command(OUTPUT ${signing_dir}/test_signing.pfx ${signing_dir}/test_signing.crt ${signing_dir}/password
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/test-certificate.sh make ${signing_dir}
    COMMENT "Making the test code-signing certificate"
    VERBATIM)
  add_custom_target(signing_certificate DEPENDS ${signing_dir}/test_signing.pfx)
endif()
list(APPEND lumenix_signing_files ${CMAKE_SOURCE_DIR}/scripts/sign.sh)

# The signature's description: the product's name and version label, as in
# the programs' version resources.
lumenix_read_product_version()
set(lumenix_signed_product "${lumenix_PRODUCT_NAME} ${lumenix_VERSION_LABEL}")
