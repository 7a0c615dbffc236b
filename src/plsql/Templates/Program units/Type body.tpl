create or replace type body [Name] is

  -- The member functions and procedures the specification declares.

end;
