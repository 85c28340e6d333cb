# Copies a .proto for the C++ generator, renaming the package segment "public" to "public_".
file(READ ${IN} text)
string(REPLACE "nockchain.public." "nockchain.public_." text "${text}")
file(WRITE ${OUT} "${text}")
