create or replace package body [Name] is

  -- Private declarations first, then the routines the specification declares.

end [Name];
