# The installer's own words, beyond the pages that NSIS words in every language
# itself. English here; scripts/po.sh reads these lines for the template (as
# shell: # comments, and the text as the third word), and windows/languages.py
# gives every po/*.po's language its own.
LangString StartKandrel ${LANG_ENGLISH} "Start Kandrel"
