create or replace function [Name][Parameters] return [Return type] is
  -- [OSUSER], [Date] [Time]
  Result [Return type];
begin
  [mouse position]
  return Result;
end [Name];
