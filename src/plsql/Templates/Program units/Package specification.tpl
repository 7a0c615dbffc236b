create or replace package [Name] is
  -- [Purpose]
  -- [OSUSER], [Date] [Time]

  [mouse position]

end [Name];
