/* Every conflict of the whole grammar is a shift/reduce resolved by shifting,
   on purpose. Any new one fails the build until it is understood:
   - page alone: standAlonePageOp against page as an output option, so page
     alone is the help on help (1);
   - j, kxonly, nolog or logfile standing first: the help family's form of
     that word (the help on help) against an empty command before the output
     options (4);
   - page right after a help form: the form's own page option against the
     output option (7);
   - help words: "set mode" and "securitykey keyid" read as one word (2);
     "/cx/..." and "/cx/ex/..." paths continue rather than end (2); show after
     /cx/mx is part of that path (1);
   - show all, show ctrlcount, get rttdump, get uefidriverlogs and get otc are
     the system commands (with their own help forms), not the help family's
     show and get words (5).
   refclk/perst standing alone and /cx/jbodx show are written so that they
   need no conflict. */
%expect 22
%expect-rr 0
